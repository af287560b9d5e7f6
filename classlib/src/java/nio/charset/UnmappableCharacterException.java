package java.nio.charset;

/** The input of a coder is legal but has no representation in the output charset. */
public class UnmappableCharacterException extends CharacterCodingException {
  private static final long serialVersionUID = -7026962371537706123L;

  private int inputLength;

  public UnmappableCharacterException(int inputLength) {
    this.inputLength = inputLength;
  }

  public int getInputLength() {
    return inputLength;
  }

  @Override
  public String getMessage() {
    return "Input length = " + inputLength;
  }
}
