package java.security;

/** The base of the checked security exceptions. */
public class GeneralSecurityException extends Exception {
  public GeneralSecurityException() {}

  public GeneralSecurityException(String msg) {
    super(msg);
  }
}
