import java.io.FileInputStream;
import java.io.IOException;

/**
 * Holds 400 MB of arrays (half of them 1 MB each, half 4 KB each), drops them, calls System.gc()
 * three times and churns small garbage. Prints the growth of the resident size (VmRSS of
 * /proc/self/status) over its start, in megabytes, after the first call and at the end.
 */
public class RssDrop {
  static Object[] big;
  static Object[] small;

  static long rssKb() throws IOException {
    byte[] bytes = new byte[8192];
    int n = 0;
    try (FileInputStream in = new FileInputStream("/proc/self/status")) {
      for (int got; n < bytes.length && (got = in.read(bytes, n, bytes.length - n)) > 0; ) {
        n += got;
      }
    }
    String text = new String(bytes, 0, n, "US-ASCII");
    int at = text.indexOf("VmRSS:");
    if (at < 0) throw new IOException("no VmRSS line");
    String line = text.substring(at + 6, text.indexOf('\n', at));
    return Long.parseLong(line.replace("kB", "").trim());
  }

  static void fill() {
    big = new Object[200];
    for (int i = 0; i < big.length; i++) big[i] = new byte[1024 * 1024];
    small = new Object[200 * 256];
    for (int i = 0; i < small.length; i++) small[i] = new byte[4096];
  }

  public static void main(String[] args) throws IOException {
    long start = rssKb();
    fill();
    long full = rssKb();
    big = null;
    small = null;
    System.gc();
    long first = rssKb();
    System.gc();
    System.gc();
    long sum = 0;
    for (int i = 0; i < 400000; i++) sum += new byte[200].length;
    long end = rssKb();
    System.out.println("held " + (full - start) / 1024 + " MB, after the first call "
        + (first - start) / 1024 + " MB, at the end " + (end - start) / 1024 + " MB (" + sum
        + " churned)");
  }
}
