package java.security;

import java.net.URL;
import java.security.cert.Certificate;

/** Where a class came from and the certificates its code was signed with. */
public class CodeSource implements java.io.Serializable {
  private final URL location;
  private final Certificate[] certs;

  public CodeSource(URL url, Certificate[] certs) {
    this.location = url;
    this.certs = certs == null ? null : certs.clone();
  }

  public final URL getLocation() {
    return location;
  }

  public final Certificate[] getCertificates() {
    return certs == null ? null : certs.clone();
  }

  @Override
  public boolean equals(Object obj) {
    if (obj == this) {
      return true;
    }
    if (!(obj instanceof CodeSource)) {
      return false;
    }
    CodeSource cs = (CodeSource) obj;
    return (location == null ? cs.location == null : location.equals(cs.location))
        && java.util.Arrays.equals(certs, cs.certs);
  }

  @Override
  public int hashCode() {
    return location == null ? 0 : location.hashCode();
  }

  @Override
  public String toString() {
    StringBuilder sb = new StringBuilder("(").append(location);
    if (certs != null && certs.length > 0) {
      for (Certificate c : certs) {
        sb.append(' ').append(c);
      }
    } else {
      sb.append(" <no signer certificates>");
    }
    return sb.append(')').toString();
  }
}
