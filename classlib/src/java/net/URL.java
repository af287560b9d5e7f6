package java.net;

import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;

/**
 * A uniform resource locator. This library handles the "file" protocol (the class path's
 * directories); a URL of another protocol is refused with "unknown protocol: " and its name.
 */
public final class URL implements java.io.Serializable {
  private final String protocol;
  private final String host;
  private final int port;
  private final String file;
  private final String ref;

  public URL(String protocol, String host, int port, String file)
      throws MalformedURLException {
    if (protocol == null) {
      throw new NullPointerException();
    }
    this.protocol = checkProtocol(protocol.toLowerCase());
    this.host = host == null ? "" : host;
    this.port = port;
    int hash = file.indexOf('#');
    this.file = hash < 0 ? file : file.substring(0, hash);
    this.ref = hash < 0 ? null : file.substring(hash + 1);
  }

  public URL(String protocol, String host, String file) throws MalformedURLException {
    this(protocol, host, -1, file);
  }

  public URL(String spec) throws MalformedURLException {
    this(null, spec);
  }

  /** spec resolved against context when spec names no protocol of its own. */
  public URL(URL context, String spec) throws MalformedURLException {
    if (spec == null) {
      throw new MalformedURLException("null");
    }
    String s = spec.trim();
    int colon = s.indexOf(':');
    int slash = s.indexOf('/');
    String scheme = null;
    if (colon > 0 && (slash < 0 || colon < slash)) {
      scheme = s.substring(0, colon).toLowerCase();
      for (int i = 0; i < scheme.length(); i++) {
        char c = scheme.charAt(i);
        boolean ok = (c >= 'a' && c <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+'
            || c == '-' || c == '.'));
        if (!ok) {
          scheme = null;
          break;
        }
      }
    }
    String rest;
    if (scheme != null) {
      rest = s.substring(colon + 1);
      if (context != null && !scheme.equals(context.protocol)) {
        context = null;
      }
    } else if (context != null) {
      scheme = context.protocol;
      rest = s;
    } else {
      throw new MalformedURLException("no protocol: " + spec);
    }
    this.protocol = checkProtocol(scheme);
    String h = "";
    if (rest.startsWith("//")) {
      int end = rest.indexOf('/', 2);
      h = end < 0 ? rest.substring(2) : rest.substring(2, end);
      rest = end < 0 ? "" : rest.substring(end);
    } else if (context != null) {
      h = context.host;
      if (!rest.startsWith("/")) {
        String base = context.file;
        int last = base.lastIndexOf('/');
        rest = (last < 0 ? "/" : base.substring(0, last + 1)) + rest;
      }
    }
    int hash = rest.indexOf('#');
    this.host = h;
    this.port = -1;
    this.file = hash < 0 ? rest : rest.substring(0, hash);
    this.ref = hash < 0 ? null : rest.substring(hash + 1);
  }

  private static String checkProtocol(String protocol) throws MalformedURLException {
    if (!protocol.equals("file")) {
      throw new MalformedURLException("unknown protocol: " + protocol);
    }
    return protocol;
  }

  public String getProtocol() {
    return protocol;
  }

  public String getHost() {
    return host;
  }

  public int getPort() {
    return port;
  }

  public int getDefaultPort() {
    return -1;
  }

  public String getFile() {
    return file;
  }

  public String getPath() {
    int q = file.indexOf('?');
    return q < 0 ? file : file.substring(0, q);
  }

  public String getQuery() {
    int q = file.indexOf('?');
    return q < 0 ? null : file.substring(q + 1);
  }

  public String getRef() {
    return ref;
  }

  public String getAuthority() {
    return host.isEmpty() ? null : port == -1 ? host : host + ":" + port;
  }

  public InputStream openStream() throws IOException {
    return new FileInputStream(sun.misc.ParseUtil.decode(getPath()));
  }

  public String toExternalForm() {
    StringBuilder sb = new StringBuilder(protocol).append(':');
    if (!host.isEmpty()) {
      sb.append("//").append(getAuthority());
    }
    sb.append(file);
    if (ref != null) {
      sb.append('#').append(ref);
    }
    return sb.toString();
  }

  @Override
  public String toString() {
    return toExternalForm();
  }

  @Override
  public boolean equals(Object obj) {
    return obj instanceof URL && toExternalForm().equals(((URL) obj).toExternalForm());
  }

  @Override
  public int hashCode() {
    return toExternalForm().hashCode();
  }

  public boolean sameFile(URL other) {
    return other != null && protocol.equals(other.protocol) && host.equals(other.host)
        && file.equals(other.file) && port == other.port;
  }
}
