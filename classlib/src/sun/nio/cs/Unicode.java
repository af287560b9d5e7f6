package sun.nio.cs;

import java.nio.charset.Charset;

/** A charset that encodes every Unicode character, so contains every charset of the runtime. */
abstract class Unicode extends Charset {
  Unicode(String name, String[] aliases) {
    super(name, aliases);
  }

  @Override
  public boolean contains(Charset cs) {
    return cs instanceof Unicode || cs instanceof ISO_8859_1 || cs instanceof US_ASCII;
  }
}
