package java.security.cert;

/** A certificate of some type; this library verifies no signatures and makes none. */
public abstract class Certificate implements java.io.Serializable {
  private final String type;

  protected Certificate(String type) {
    this.type = type;
  }

  public final String getType() {
    return type;
  }

  public abstract byte[] getEncoded() throws CertificateEncodingException;
}
