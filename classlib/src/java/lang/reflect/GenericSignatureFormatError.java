package java.lang.reflect;

/** A generic signature that does not follow the signature grammar. */
public class GenericSignatureFormatError extends ClassFormatError {
  public GenericSignatureFormatError() {
    super();
  }

  public GenericSignatureFormatError(String message) {
    super(message);
  }
}
