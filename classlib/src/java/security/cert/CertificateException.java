package java.security.cert;

/** A problem with a certificate. */
public class CertificateException extends java.security.GeneralSecurityException {
  public CertificateException() {}

  public CertificateException(String msg) {
    super(msg);
  }
}
