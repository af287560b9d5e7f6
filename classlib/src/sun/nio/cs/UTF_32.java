package sun.nio.cs;

import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** UTF-32: decoding detects the byte order from a mark (big-endian without one); encoding writes big-endian without a mark. */
public final class UTF_32 extends Unicode {
  public UTF_32() {
    super("UTF-32", new String[] {"UTF_32", "UTF32"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new UTF32Decoder(this, UnicodeDecoder.NONE);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new UTF32Encoder(this, true, false);
  }
}
