package sun.nio.cs;

import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** x-UTF-16LE-BOM: decoding detects the byte order from a mark (little-endian without one); encoding writes little-endian after a mark. */
public final class UTF_16LE_BOM extends Unicode {
  public UTF_16LE_BOM() {
    super("x-UTF-16LE-BOM", new String[] {"UnicodeLittle"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new UnicodeDecoder(this, UnicodeDecoder.NONE, UnicodeDecoder.LITTLE);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new UnicodeEncoder(this, false, true);
  }
}
