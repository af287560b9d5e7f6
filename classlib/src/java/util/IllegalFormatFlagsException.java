package java.util;

/** A combination of flags that no conversion allows. */
public class IllegalFormatFlagsException extends IllegalFormatException {
  private final String flags;

  public IllegalFormatFlagsException(String flags) {
    if (flags == null) {
      throw new NullPointerException();
    }
    this.flags = flags;
  }

  public String getFlags() {
    return flags;
  }

  @Override
  public String getMessage() {
    return "Flags = '" + flags + "'";
  }
}
