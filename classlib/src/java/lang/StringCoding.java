package java.lang;

import java.io.UnsupportedEncodingException;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CoderResult;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.IllegalCharsetNameException;

/**
 * String's conversions between bytes and chars, through the charsets' own coders with
 * malformed input and unmappable characters replaced (U+FFFD when decoding, the encoder's
 * replacement bytes when encoding).
 */
final class StringCoding {
  private StringCoding() {}

  /** The charset of a name, or UnsupportedEncodingException naming it. */
  static Charset lookup(String charsetName) throws UnsupportedEncodingException {
    try {
      if (Charset.isSupported(charsetName)) {
        return Charset.forName(charsetName);
      }
    } catch (IllegalCharsetNameException e) {
      // Reported as unsupported below, as String's callers expect.
    }
    throw new UnsupportedEncodingException(charsetName);
  }

  static char[] decode(Charset cs, byte[] bytes, int offset, int length) {
    CharsetDecoder dec = cs.newDecoder().onMalformedInput(CodingErrorAction.REPLACE)
        .onUnmappableCharacter(CodingErrorAction.REPLACE);
    char[] chars = new char[(int) (length * (double) dec.maxCharsPerByte())];
    if (length == 0) {
      return chars;
    }
    CharBuffer out = CharBuffer.wrap(chars);
    try {
      CoderResult cr = dec.decode(ByteBuffer.wrap(bytes, offset, length), out, true);
      if (!cr.isUnderflow()) {
        cr.throwException();
      }
      cr = dec.flush(out);
      if (!cr.isUnderflow()) {
        cr.throwException();
      }
    } catch (CharacterCodingException x) {
      // Replacing coders report nothing; a full output means the charset's bound is wrong.
      throw new Error(x);
    }
    return exact(chars, out.position());
  }

  static byte[] encode(Charset cs, char[] chars, int offset, int length) {
    CharsetEncoder enc = cs.newEncoder().onMalformedInput(CodingErrorAction.REPLACE)
        .onUnmappableCharacter(CodingErrorAction.REPLACE);
    byte[] bytes = new byte[(int) (length * (double) enc.maxBytesPerChar())];
    if (length == 0) {
      return bytes;
    }
    ByteBuffer out = ByteBuffer.wrap(bytes);
    try {
      CoderResult cr = enc.encode(CharBuffer.wrap(chars, offset, length), out, true);
      if (!cr.isUnderflow()) {
        cr.throwException();
      }
      cr = enc.flush(out);
      if (!cr.isUnderflow()) {
        cr.throwException();
      }
    } catch (CharacterCodingException x) {
      throw new Error(x);
    }
    int n = out.position();
    if (n == bytes.length) {
      return bytes;
    }
    byte[] exact = new byte[n];
    System.arraycopy(bytes, 0, exact, 0, n);
    return exact;
  }

  private static char[] exact(char[] chars, int n) {
    if (n == chars.length) {
      return chars;
    }
    char[] exact = new char[n];
    System.arraycopy(chars, 0, exact, 0, n);
    return exact;
  }
}
