package sun.nio.cs;

import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** UTF-16BE: big-endian, no byte-order mark. */
public final class UTF_16BE extends Unicode {
  public UTF_16BE() {
    super("UTF-16BE", new String[] {"UTF_16BE", "ISO-10646-UCS-2", "X-UTF-16BE", "UnicodeBigUnmarked"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new UnicodeDecoder(this, UnicodeDecoder.BIG, UnicodeDecoder.BIG);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new UnicodeEncoder(this, true, false);
  }
}
