package sun.nio.cs;

import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** UTF-16: decoding detects the byte order from a mark (big-endian without one); encoding writes big-endian after a mark. */
public final class UTF_16 extends Unicode {
  public UTF_16() {
    super("UTF-16", new String[] {"UTF_16", "utf16", "unicode", "UnicodeBig"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new UnicodeDecoder(this, UnicodeDecoder.NONE, UnicodeDecoder.BIG);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new UnicodeEncoder(this, true, true);
  }
}
