package sun.nio.cs;

import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** UTF-32BE: big-endian; a leading big-endian mark is skipped. */
public final class UTF_32BE extends Unicode {
  public UTF_32BE() {
    super("UTF-32BE", new String[] {"UTF_32BE", "X-UTF-32BE"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new UTF32Decoder(this, UnicodeDecoder.BIG);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new UTF32Encoder(this, true, false);
  }
}
