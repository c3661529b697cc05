#!/usr/bin/env python3
"""Makes the enciphered SIM lock data files of the unit tests with tools that
share no code with quarn: openssl for the RSA-OAEP (SHA-1, MGF1-SHA-1) data key
and a few lines of Python for ARC4.

Writes, next to this script:
  test-key.pkcs8.b64        Base64 of the PKCS #8 DER key (test use only)
  enciphered-plain.txt      the plain text that the enciphered files hold
  enciphered-one-line.rpl   the payload on one line
  enciphered-many-lines.rpl the same payload over many CR LF lines
  enciphered-other-key.rpl  the data key enciphered for another key
  enciphered-short.rpl      a payload shorter than the RSA ciphertext
  enciphered-short-data-key.rpl  a data key shorter than the ARC4 key buffer
  enciphered-empty.rpl      only the first line
  test-key-3072.pkcs8.b64   Base64 of a second, 3072-bit key (test use only)
  enciphered-3072.rpl       the same plain text enciphered for the 3072-bit key
Run it again only to renew these files; the tests use the committed outputs.
With --3072-only it keeps enciphered-plain.txt and renews only the last two.
"""
import base64
import os
import subprocess
import sys
import tempfile
from pathlib import Path

here = Path(__file__).resolve().parent
HEADER = b"REBUILD DATA"
KEY_BITS = 2048
SECOND_KEY_BITS = 3072


def data_key_length(bits):
    return (bits - 1) // 8 - 41  # largest OAEP-SHA-1 plaintext


def arc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def checksum(text):
    table = []
    for i in range(256):
        v = i << 8
        for _ in range(8):
            v = ((v << 1) ^ 0x1021) if v & 0x8000 else (v << 1)
        table.append(v & 0xFFFF)
    r = 0
    for b in text:
        signed = b - 256 if b >= 0x80 else b
        r = (((r & 0xFF) << 8) ^ table[(r & 0xFFFF) >> 8]) ^ signed
    return r & 0xFFFF


def openssl(*args, data=None):
    return subprocess.run(["openssl", *args], input=data, check=True,
                          capture_output=True).stdout


def make_key(folder, name, bits=KEY_BITS):
    pem = folder / (name + ".pem")
    openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", f"rsa_keygen_bits:{bits}",
            "-out", str(pem))
    der = openssl("pkcs8", "-topk8", "-nocrypt", "-outform", "DER", "-in", str(pem))
    return pem, der


def oaep_encrypt(pem, plaintext):
    return openssl("pkeyutl", "-encrypt", "-inkey", str(pem),
                   "-pkeyopt", "rsa_padding_mode:oaep", "-pkeyopt", "rsa_oaep_md:sha1",
                   "-pkeyopt", "rsa_mgf1_md:sha1", data=plaintext)


def plain_text():
    fields = {
        "DONGLE": b"D-0042",
        "IMEI": b"356938035643809",
        "ESN": b"",
        "MEID": b"",
        "PRODUCTCODE": b"0599123",
    }
    keys = b"0011223344556677" b"8899AABBCCDDEEFF" b"0123456789abcdef"
    prog1 = keys + bytes(os.urandom(40).hex().upper(), "ascii")
    prog2 = bytes(os.urandom(70).hex(), "ascii")
    kalo_plus = b"0"
    total = b"".join(fields.values()) + prog1 + prog2 + kalo_plus
    lines = [
        b"; SIM lock generator output\r\n",
        b"SIM_PROG_DATA_OUT\r\n",
    ]
    lines += [k.encode() + b"=" + v + b"\n" for k, v in fields.items()]
    lines += [b"PROG_DATA_1=" + prog1 + b"\n", b"PROG_DATA_2=" + prog2 + b"\n",
              b"KALOPLUS=" + kalo_plus + b"\n",
              b"CHECKSUM=" + str(checksum(total)).encode() + b"\r\n"]
    return b"".join(lines)


def enciphered(c1, c2):
    return c1.hex().upper() + c2.hex()


def write_rpl(name, payload_lines, line_end=b"\n"):
    body = HEADER + line_end + b"".join(l.encode() + line_end for l in payload_lines)
    (here / name).write_bytes(body)


def write_key(name, der):
    b64 = base64.b64encode(der).decode()
    (here / name).write_text("\n".join(b64[i:i + 64] for i in range(0, len(b64), 64)) + "\n")


def write_second_key_files(folder, text):
    """The key size sets the length of the RSA part and of the ARC4 key."""
    pem, der = make_key(folder, "second", SECOND_KEY_BITS)
    write_key("test-key-3072.pkcs8.b64", der)
    data_key = os.urandom(data_key_length(SECOND_KEY_BITS))
    payload = enciphered(oaep_encrypt(pem, data_key), arc4(data_key, text))
    write_rpl("enciphered-3072.rpl", [payload[i:i + 76] for i in range(0, len(payload), 76)])


def main():
    with tempfile.TemporaryDirectory() as tmp:
        folder = Path(tmp)
        if sys.argv[1:] == ["--3072-only"]:
            write_second_key_files(folder, (here / "enciphered-plain.txt").read_bytes())
            return
        pem, der = make_key(folder, "test")
        other_pem, _ = make_key(folder, "other")
        write_key("test-key.pkcs8.b64", der)

        text = plain_text()
        (here / "enciphered-plain.txt").write_bytes(text)
        data_key = os.urandom(data_key_length(KEY_BITS))
        c2 = arc4(data_key, text)
        payload = enciphered(oaep_encrypt(pem, data_key), c2)

        write_rpl("enciphered-one-line.rpl", [payload])
        write_rpl("enciphered-many-lines.rpl",
                  [payload[i:i + 76] for i in range(0, len(payload), 76)], b"\r\n")
        write_rpl("enciphered-other-key.rpl", [enciphered(oaep_encrypt(other_pem, data_key), c2)])
        write_rpl("enciphered-short.rpl", [payload[:KEY_BITS // 4 - 2]])
        short_key = data_key[:16]
        write_rpl("enciphered-short-data-key.rpl",
                  [enciphered(oaep_encrypt(pem, short_key), arc4(short_key, text))])
        write_rpl("enciphered-empty.rpl", [])
        write_second_key_files(folder, text)


if __name__ == "__main__":
    main()
