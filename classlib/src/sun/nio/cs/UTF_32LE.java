package sun.nio.cs;

import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** UTF-32LE: little-endian; a leading little-endian mark is skipped. */
public final class UTF_32LE extends Unicode {
  public UTF_32LE() {
    super("UTF-32LE", new String[] {"UTF_32LE", "X-UTF-32LE"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new UTF32Decoder(this, UnicodeDecoder.LITTLE);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new UTF32Encoder(this, false, false);
  }
}
