package java.io;

import java.nio.charset.Charset;
import java.nio.charset.IllegalCharsetNameException;

/** java.io's charset look-up: a name's charset, or UnsupportedEncodingException naming it. */
final class Encodings {
  private Encodings() {}

  static Charset lookup(String charsetName) throws UnsupportedEncodingException {
    try {
      if (Charset.isSupported(charsetName)) {
        return Charset.forName(charsetName);
      }
    } catch (IllegalCharsetNameException e) {
      // Reported as unsupported below, as java.io's callers expect.
    }
    throw new UnsupportedEncodingException(charsetName);
  }
}
