package java.net;

import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;

/**
 * A uniform resource locator. This library handles the "file" protocol and the "jar" protocol
 * ("jar:" a file URL "!/" an entry name, the class path's jar entries); a URL of another
 * protocol is refused with "unknown protocol: " and its name.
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
    } else if (context != null && scheme.equals("jar")) {
      // A jar URL resolves within its entry path, after "!".
      String base = context.file;
      int bang = base.indexOf("!/");
      if (bang < 0) {
        throw new MalformedURLException("no !/ in spec");
      }
      String entry = base.substring(bang + 1);
      if (!rest.startsWith("/")) {
        rest = removeDotSegments(entry.substring(0, entry.lastIndexOf('/') + 1) + rest);
      }
      rest = base.substring(0, bang + 1) + rest;
    } else if (context != null) {
      h = context.host;
      if (!rest.startsWith("/")) {
        String base = context.file;
        int last = base.lastIndexOf('/');
        rest = removeDotSegments((last < 0 ? "/" : base.substring(0, last + 1)) + rest);
      }
    }
    int hash = rest.indexOf('#');
    this.host = h;
    this.port = -1;
    this.file = hash < 0 ? rest : rest.substring(0, hash);
    this.ref = hash < 0 ? null : rest.substring(hash + 1);
  }

  /** The path with its "." segments dropped and each ".." removing the segment before it. */
  private static String removeDotSegments(String path) {
    int end = path.length();
    for (int i = 0; i < path.length(); i++) {
      char c = path.charAt(i);
      if (c == '?' || c == '#') {
        end = i;
        break;
      }
    }
    String tail = path.substring(end);
    java.util.ArrayList<String> out = new java.util.ArrayList<>();
    int start = 1;
    String p = path.substring(0, end);
    boolean trailingSlash = false;
    for (int i = 1; i <= p.length(); i++) {
      if (i == p.length() || p.charAt(i) == '/') {
        String segment = p.substring(start, i);
        trailingSlash = i == p.length() && (segment.equals(".") || segment.equals(".."));
        if (segment.equals("..")) {
          // A ".." above the root stays, as java's own URLs keep it.
          if (out.isEmpty() || out.get(out.size() - 1).equals("..")) {
            out.add(segment);
            trailingSlash = false;
          } else {
            out.remove(out.size() - 1);
          }
        } else if (!segment.equals(".")) {
          out.add(segment);
        }
        start = i + 1;
      }
    }
    StringBuilder sb = new StringBuilder();
    for (String segment : out) {
      sb.append('/').append(segment);
    }
    if (trailingSlash || sb.length() == 0) {
      sb.append('/');
    }
    return sb.append(tail).toString();
  }

  private static String checkProtocol(String protocol) throws MalformedURLException {
    if (!protocol.equals("file") && !protocol.equals("jar")) {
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
    if (protocol.equals("jar")) {
      return sun.misc.URLClassPath.openJarEntry(this);
    }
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
