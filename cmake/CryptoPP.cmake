# Crypto++ for the Windows build, made by script/build-cryptopp from Debian's
# source package into a cache folder keyed by the version, the flags and the
# parts of cmake/cryptopp.conf. Defines the one target `cryptopp`; its
# configuration macros are interface definitions, so the library and every
# file that includes its headers are compiled alike.

set(_cryptopp_conf ${CMAKE_CURRENT_LIST_DIR}/cryptopp.conf)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_cryptopp_conf})
file(STRINGS ${_cryptopp_conf} _cryptopp_lines REGEX "^[A-Z]+=")
foreach(_line IN LISTS _cryptopp_lines)
    if(_line MATCHES "^([A-Z]+)=\"?([^\"]*)\"?$")
        set(_cryptopp_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
endforeach()

# The same key as script/build-cryptopp: sha256 of "DEFINES|CXXFLAGS|OBJECTS", 12 digits.
string(SHA256 _cryptopp_key "${_cryptopp_DEFINES}|${_cryptopp_CXXFLAGS}|${_cryptopp_OBJECTS}")
string(SUBSTRING "${_cryptopp_key}" 0 12 _cryptopp_key)
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_cryptopp_cache "$ENV{XDG_CACHE_HOME}")
else()
    set(_cryptopp_cache "$ENV{HOME}/.cache")
endif()
set(CRYPTOPP_ROOT "${_cryptopp_cache}/quarn/cryptopp-${_cryptopp_VERSION}-${_cryptopp_key}")

if(NOT EXISTS "${CRYPTOPP_ROOT}/lib/libcryptopp.a" OR
   NOT EXISTS "${CRYPTOPP_ROOT}/include/cryptopp/config.h")
    message(FATAL_ERROR "Crypto++ ${_cryptopp_VERSION} for MinGW is missing in ${CRYPTOPP_ROOT}. "
                        "Run script/bootstrap (as root) to build it.")
endif()

separate_arguments(_cryptopp_defines UNIX_COMMAND "${_cryptopp_DEFINES}")
add_library(cryptopp STATIC IMPORTED GLOBAL)
set_target_properties(cryptopp PROPERTIES
    IMPORTED_LOCATION "${CRYPTOPP_ROOT}/lib/libcryptopp.a"
    INTERFACE_INCLUDE_DIRECTORIES "${CRYPTOPP_ROOT}/include"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${CRYPTOPP_ROOT}/include"
    INTERFACE_COMPILE_DEFINITIONS "${_cryptopp_defines}"
    # The random source of AutoSeededRandomPool is the CryptoAPI's.
    INTERFACE_LINK_LIBRARIES advapi32)
message(STATUS "Crypto++: ${CRYPTOPP_ROOT}")
