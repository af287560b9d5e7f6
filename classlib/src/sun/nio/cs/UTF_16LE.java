package sun.nio.cs;

import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** UTF-16LE: little-endian, no byte-order mark. */
public final class UTF_16LE extends Unicode {
  public UTF_16LE() {
    super("UTF-16LE", new String[] {"UTF_16LE", "X-UTF-16LE", "UnicodeLittleUnmarked"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new UnicodeDecoder(this, UnicodeDecoder.LITTLE, UnicodeDecoder.LITTLE);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new UnicodeEncoder(this, false, false);
  }
}
