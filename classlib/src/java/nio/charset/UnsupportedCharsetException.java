package java.nio.charset;

/** A legal charset name that this runtime does not support. */
public class UnsupportedCharsetException extends IllegalArgumentException {
  private static final long serialVersionUID = 1490765524727386367L;

  private String charsetName;

  public UnsupportedCharsetException(String charsetName) {
    super(String.valueOf(charsetName));
    this.charsetName = charsetName;
  }

  public String getCharsetName() {
    return charsetName;
  }
}
