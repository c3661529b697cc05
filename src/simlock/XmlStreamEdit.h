#pragma once

#include "productapi/ComPtr.h"

#include <objidl.h>

#include <string>

namespace quarn {

// Loads the XML document held in `stream`, sets the text of the node that
// `xpath` selects to `text` and writes the document back from the stream's
// start, then cuts the stream to the written length so that no tail of a
// longer old document stays behind. Raises ComError when the document does
// not load, the node is missing (E_POINTER), or the document could not be
// written: the XML library reports success for a save into a stream that
// takes no bytes, so an empty write fails with STG_E_WRITEFAULT.
void setXmlNodeTextInStream(const ComPtr<IStream>& stream, const std::string& xpath,
                            const std::string& text);

// The same edit on the stream `streamName` of `storage`. The stream is opened
// for reading and writing, exclusively (a stream opened for exclusive use
// alone is read-only, and the edit would not reach the file), and the storage
// is committed afterwards, so that the edit reaches the file also when the
// storage is transacted. Raises ComError; an empty storage gives E_POINTER.
void setXmlNodeTextInStorage(const ComPtr<IStorage>& storage, const std::string& streamName,
                             const std::string& xpath, const std::string& text);

} // namespace quarn
