package java.security.cert;

/** Thrown when a certificate cannot be encoded. */
public class CertificateEncodingException extends CertificateException {
  public CertificateEncodingException() {}

  public CertificateEncodingException(String message) {
    super(message);
  }
}
