package java.nio.charset;

/** A string that is not a legal charset name. */
public class IllegalCharsetNameException extends IllegalArgumentException {
  private static final long serialVersionUID = 1457525358470002989L;

  private String charsetName;

  public IllegalCharsetNameException(String charsetName) {
    super(String.valueOf(charsetName));
    this.charsetName = charsetName;
  }

  public String getCharsetName() {
    return charsetName;
  }
}
