#pragma once

// Typed calls into COM interfaces. A failing HRESULT becomes a ComError with
// the component's error information; a call through an empty reference fails
// with E_POINTER before anything is called. Text arguments may be given as
// narrow text (converted to a BSTR for the call), wide literals or Bstr;
// interface arguments as ComPtr.
//
//   call(connection, &IConnection::Open, options.connectionString);
//   std::string folder = get(contents, &IPackageContents::get_Folder);
//   ComPtr<IProductData> data = getAs<IProductData>(product, &IProduct::get_DataServices);

#include "productapi/Bstr.h"
#include "productapi/CallCheckpoint.h"
#include "productapi/ComError.h"
#include "productapi/ComPtr.h"
#include "productapi/TextConversion.h"
#include "productapi/Timing.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace quarn {

// Asks for another interface. A refusal (E_NOINTERFACE) gives an empty
// reference, and the first call through it fails with E_POINTER; any other
// failure raises ComError without error information.
template <class I>
ComPtr<I> queryInterface(IUnknown* object) {
    ComPtr<I> result;
    if (!object)
        return result;
    HRESULT hr = object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(result.put()));
    if (hr == E_NOINTERFACE)
        return {};
    if (FAILED(hr))
        throw ComError(hr);
    return result;
}

template <class I, class From>
ComPtr<I> queryInterface(const ComPtr<From>& object) {
    return queryInterface<I>(static_cast<IUnknown*>(object.get()));
}

namespace detail {

template <class M>
struct MethodTraits;

// The pointee of the last parameter (the result of get); void without any.
template <class... P>
struct LastPointee {
    using type = std::remove_pointer_t<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>>;
};
template <>
struct LastPointee<> {
    using type = void;
};

template <class C, class... P>
struct MethodTraits<HRESULT (C::*)(P...)> {
    using Class = C;
    using Out = typename LastPointee<P...>::type;
};

// Arguments as the caller gives them, kept alive for the call.
inline Bstr comArg(const wchar_t* text) {
    return Bstr(text);
}
inline Bstr comArg(const std::wstring& text) {
    return Bstr(text);
}
inline Bstr comArg(const std::string& text) {
    return toBstr(text);
}
inline Bstr comArg(const char* text) {
    return toBstr(text);
}
inline const Bstr& comArg(const Bstr& text) {
    return text;
}
template <class X>
X* comArg(const ComPtr<X>& object) {
    return object.get();
}
template <class T>
T comArg(T value) requires std::is_arithmetic_v<T> || std::is_pointer_v<T> ||
    std::is_same_v<T, VARIANT> {
    return value;
}

// The raw form handed to the method.
inline BSTR raw(const Bstr& text) {
    return text.get();
}
template <class T>
T raw(T value) {
    return value;
}

// The method's place in its interface's table of methods: a pointer to a
// virtual member function holds the method's offset in the table plus one
// (the Itanium C++ ABI, which MinGW's g++ follows).
template <class M>
std::size_t methodSlot(M method) {
    static_assert(sizeof(M) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t words[2];
    std::memcpy(words, &method, sizeof words);
    return (words[0] & 1) != 0 ? (words[0] - 1) / sizeof(void*) : SIZE_MAX;
}

template <class I, class M, class... A>
void invoke(I* object, M method, A&&... args) {
    using C = typename MethodTraits<M>::Class;
    static_assert(std::is_base_of_v<C, I>);
    if (!object)
        throw ComError(E_POINTER);
    C* target = object;
    beforeCall(ApiCall{&__uuidof(C), methodSlot(method)});
    QUARN_TIMED_CALL(__uuidof(C));
    HRESULT hr = (target->*method)(raw(args)...);
    if (FAILED(hr))
        raiseComError(hr, target, __uuidof(C));
}

template <class Out>
auto takeOut(Out& value) {
    if constexpr (std::is_same_v<Out, BSTR>) {
        return toNarrow(Bstr::attach(value));
    } else if constexpr (std::is_pointer_v<Out> &&
                         std::is_base_of_v<IUnknown, std::remove_pointer_t<Out>>) {
        return ComPtr<std::remove_pointer_t<Out>>::attach(value);
    } else {
        return value;
    }
}

template <class Out>
Out emptyOut() {
    if constexpr (std::is_same_v<Out, VARIANT>) {
        VARIANT v;
        VariantInit(&v);
        return v;
    } else {
        return Out{};
    }
}

} // namespace detail

// Calls a method that returns nothing but its HRESULT.
template <class I, class M, class... A>
void call(const ComPtr<I>& object, M method, A&&... args) {
    [&](auto&&... converted) {
        detail::invoke(object.get(), method, converted...);
    }(detail::comArg(std::forward<A>(args))...);
    detail::afterCall();
}

// Calls a method whose last parameter is its result, and returns that result:
// a BSTR as narrow text (absent text: empty), an interface as ComPtr, any
// other value as it is.
template <class I, class M, class... A>
auto get(const ComPtr<I>& object, M method, A&&... args) {
    using Out = typename detail::MethodTraits<M>::Out;
    Out out = detail::emptyOut<Out>();
    [&](auto&&... converted) {
        detail::invoke(object.get(), method, converted..., &out);
    }(detail::comArg(std::forward<A>(args))...);
    auto result = detail::takeOut(out);
    detail::afterCall();
    return result;
}

// As get, for a method whose result is a text, given as the UTF-16 it came
// in: for names that must reach the file system exactly (absent text: empty).
template <class I, class M, class... A>
std::wstring getWide(const ComPtr<I>& object, M method, A&&... args) {
    static_assert(std::is_same_v<typename detail::MethodTraits<M>::Out, BSTR>);
    BSTR out = nullptr;
    [&](auto&&... converted) {
        detail::invoke(object.get(), method, converted..., &out);
    }(detail::comArg(std::forward<A>(args))...);
    const Bstr text = Bstr::attach(out);
    detail::afterCall();
    return std::wstring(text.view());
}

// As get, for a method that returns an interface, then asks the result for I.
template <class I, class From, class M, class... A>
ComPtr<I> getAs(const ComPtr<From>& object, M method, A&&... args) {
    auto result = get(object, method, std::forward<A>(args)...);
    return queryInterface<I>(result);
}

} // namespace quarn
