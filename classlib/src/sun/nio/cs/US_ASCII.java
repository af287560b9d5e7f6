package sun.nio.cs;

import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;

/** US-ASCII: the chars U+0000 to U+007F, one byte each. */
public final class US_ASCII extends Charset {
  public US_ASCII() {
    super("US-ASCII", new String[] {"iso-ir-6", "ANSI_X3.4-1986", "ISO_646.irv:1991", "ASCII",
        "iso_646.irv:1983", "ANSI_X3.4-1968", "IBM367", "cp367", "csASCII", "default", "646",
        "ISO646-US", "us", "ascii7"});
  }

  @Override
  public boolean contains(Charset cs) {
    return cs instanceof US_ASCII;
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new SingleByte.Decoder(this, 0x7f);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new SingleByte.Encoder(this, 0x7f);
  }
}
