package sun.nio.cs;

import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** X-UTF-32BE-BOM: big-endian, written after a mark. */
public final class UTF_32BE_BOM extends Unicode {
  public UTF_32BE_BOM() {
    super("X-UTF-32BE-BOM", new String[] {"UTF_32BE_BOM", "UTF-32BE-BOM"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new UTF32Decoder(this, UnicodeDecoder.BIG);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new UTF32Encoder(this, true, true);
  }
}
