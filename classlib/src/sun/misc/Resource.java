package sun.misc;

import java.io.IOException;
import java.io.InputStream;
import java.net.URL;

/** A class or resource file found on a class path. */
public abstract class Resource {
  public abstract String getName();

  public abstract URL getURL();

  public abstract URL getCodeSourceURL();

  public abstract InputStream getInputStream() throws IOException;

  public abstract int getContentLength() throws IOException;

  /** Every byte of the resource. */
  public byte[] getBytes() throws IOException {
    InputStream in = getInputStream();
    try {
      java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
      byte[] buffer = new byte[8192];
      for (int n; (n = in.read(buffer, 0, buffer.length)) >= 0;) {
        out.write(buffer, 0, n);
      }
      return out.toByteArray();
    } finally {
      in.close();
    }
  }

  /** The manifest of the jar the resource is in, or null. */
  public java.util.jar.Manifest getManifest() throws java.io.IOException {
    return null;
  }

  public java.security.cert.Certificate[] getCertificates() {
    return null;
  }
}
