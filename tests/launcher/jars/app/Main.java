package app;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Runs from a jar: a class of a Class-Path jar, its own code source, and a resource of its jar
 * through a URLClassLoader over that code source (stream and jar: URL).
 */
public class Main {
  public static void main(String[] args) throws IOException {
    System.out.println("args " + args.length + (args.length > 0 ? " " + args[0] : ""));
    System.out.println(lib.Greeting.text());
    URL source = Main.class.getProtectionDomain().getCodeSource().getLocation();
    String where = source.toString();
    System.out.println("code source " + where.substring(where.lastIndexOf('/') + 1));
    URLClassLoader loader = new URLClassLoader(new URL[] {source}, null);
    InputStream in = loader.getResourceAsStream("app/message.txt");
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] buf = new byte[64];
    for (int n; in != null && (n = in.read(buf)) != -1;) {
      out.write(buf, 0, n);
    }
    System.out.print("resource " + out.toString("UTF-8"));
    URL url = loader.findResource("app/message.txt");
    String text = String.valueOf(url);
    System.out.println("url " + text.substring(0, Math.min(4, text.length())) + " "
        + text.substring(text.lastIndexOf('/', text.indexOf('!')) + 1));
    if (url != null) {
      InputStream again = url.openStream();
      System.out.println("through the URL " + (char) again.read());
      again.close();
    }
    System.out.println("missing resource " + loader.findResource("app/none"));
    loader.close();
  }
}
