#pragma once

// Which phone a connection string names, as far as quarn can tell without
// the phone: one phone is driven by one quarn at a time, and the name below
// is what quarns compare (a station's lines among themselves, and every
// quarn's claim on the system).
//
// The Product API reads a connection string as fields separated by blanks,
// the bus first ("BUS_NAME:USB DEVICE_INDEX:2 SERIAL_NUM:004401ABCDEF012").
// Taken as the same phone: the same text in any case, with any blanks and
// tabs between and around the fields, with or without "BUS_NAME:" in front
// (as -c puts it there), with the fields after the bus in any order or one
// given twice, and a DEVICE_INDEX with leading zeros. Where unsure, this
// names one phone by more strings rather than fewer: a refusal too many
// stops one run, a miss lets two runs drive one phone.
//
// What cannot be known from the strings: whether a string without a device
// index ("USB"), one with an index and one with a serial number name the
// same phone. A station finds those among its own phones by the identity
// that each phone answers with once connected.

#include <string>

namespace quarn {

// The phone's name: the connection string normalised as -c normalises it,
// its fields split at blanks and tabs and joined by one blank, the bus first
// and the other fields sorted, each once, a DEVICE_INDEX without leading
// zeros ("BUS_NAME:USB DEVICE_INDEX:2 SERIAL_NUM:AB").
std::string phoneName(const std::string& connection);

// The name of the system-wide object whose existence claims the phone for a
// run: "Global\quarn.phone." and the SHA-256 of phoneName in hex (a
// connection string may hold characters and lengths that an object's name
// cannot).
std::string phoneClaimObjectName(const std::string& connection);

} // namespace quarn
