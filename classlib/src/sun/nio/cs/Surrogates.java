package sun.nio.cs;

import java.nio.CharBuffer;
import java.nio.charset.CoderResult;

/** How encoders treat the surrogate at an index of their input. */
final class Surrogates {
  private Surrogates() {}

  /**
   * The code point of the pair at index i of src (whose char there is a surrogate), or -1 with
   * the result the encoder returns: UNDERFLOW for a high surrogate that ends the input (the
   * rest may follow), a malformed input of length 1 for an unpaired one.
   */
  static int pair(CharBuffer src, int i, int lim, CoderResult[] why) {
    char c = src.get(i);
    if (Character.isHighSurrogate(c)) {
      if (i + 1 >= lim) {
        why[0] = CoderResult.UNDERFLOW;
        return -1;
      }
      char d = src.get(i + 1);
      if (Character.isLowSurrogate(d)) {
        return Character.toCodePoint(c, d);
      }
    }
    why[0] = CoderResult.malformedForLength(1);
    return -1;
  }
}
