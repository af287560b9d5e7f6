package java.io;

/** The modified UTF-8 of readUTF and writeUTF: a two-byte length, then the encoded text. */
final class ModifiedUtf8 {
  private ModifiedUtf8() {}

  /** The length prefix and the encoding of str; UTFDataFormatException above 65535 bytes. */
  static byte[] encode(String str) throws UTFDataFormatException {
    int strlen = str.length();
    long utflen = 0;
    for (int i = 0; i < strlen; i++) {
      int c = str.charAt(i);
      utflen += (c >= 0x0001 && c <= 0x007F) ? 1 : (c > 0x07FF ? 3 : 2);
    }
    if (utflen > 65535) {
      throw new UTFDataFormatException("encoded string too long: " + utflen + " bytes");
    }
    byte[] out = new byte[(int) utflen + 2];
    int n = 0;
    out[n++] = (byte) (utflen >>> 8);
    out[n++] = (byte) utflen;
    for (int i = 0; i < strlen; i++) {
      int c = str.charAt(i);
      if (c >= 0x0001 && c <= 0x007F) {
        out[n++] = (byte) c;
      } else if (c > 0x07FF) {
        out[n++] = (byte) (0xE0 | ((c >> 12) & 0x0F));
        out[n++] = (byte) (0x80 | ((c >> 6) & 0x3F));
        out[n++] = (byte) (0x80 | (c & 0x3F));
      } else {
        out[n++] = (byte) (0xC0 | ((c >> 6) & 0x1F));
        out[n++] = (byte) (0x80 | (c & 0x3F));
      }
    }
    return out;
  }

  /** The text of length bytes of modified UTF-8; UTFDataFormatException when malformed. */
  static String decode(byte[] bytes, int offset, int length) throws UTFDataFormatException {
    char[] chars = new char[length];
    int count = offset;
    int end = offset + length;
    int n = 0;
    while (count < end) {
      int c = bytes[count] & 0xff;
      switch (c >> 4) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
          count++;
          chars[n++] = (char) c;
          break;
        case 12: case 13: {
          count += 2;
          if (count > end) {
            throw new UTFDataFormatException("malformed input: partial character at end");
          }
          int char2 = bytes[count - 1];
          if ((char2 & 0xC0) != 0x80) {
            throw new UTFDataFormatException("malformed input around byte " + (count - offset));
          }
          chars[n++] = (char) (((c & 0x1F) << 6) | (char2 & 0x3F));
          break;
        }
        case 14: {
          count += 3;
          if (count > end) {
            throw new UTFDataFormatException("malformed input: partial character at end");
          }
          int char2 = bytes[count - 2];
          int char3 = bytes[count - 1];
          if (((char2 & 0xC0) != 0x80) || ((char3 & 0xC0) != 0x80)) {
            throw new UTFDataFormatException(
                "malformed input around byte " + (count - 1 - offset));
          }
          chars[n++] = (char) (((c & 0x0F) << 12) | ((char2 & 0x3F) << 6) | (char3 & 0x3F));
          break;
        }
        default:
          throw new UTFDataFormatException("malformed input around byte " + (count - offset));
      }
    }
    return new String(chars, 0, n);
  }
}
