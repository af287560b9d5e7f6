package sun.nio.cs;

import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** X-UTF-32LE-BOM: little-endian, written after a mark. */
public final class UTF_32LE_BOM extends Unicode {
  public UTF_32LE_BOM() {
    super("X-UTF-32LE-BOM", new String[] {"UTF_32LE_BOM", "UTF-32LE-BOM"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new UTF32Decoder(this, UnicodeDecoder.LITTLE);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new UTF32Encoder(this, false, true);
  }
}
