/** StringBuilder and StringBuffer: growth, editing, reversal with surrogates. */
public class Builders {
  public static void main(String[] args) {
    StringBuilder sb = new StringBuilder();
    System.out.println(sb.length() + " " + sb.capacity());
    for (int i = 0; i < 40; i++) {
      sb.append(i % 10);
      if (i % 8 == 0) {
        System.out.print(sb.capacity() + " ");
      }
    }
    System.out.println();
    sb.insert(0, "start:").insert(3, 3.0f == 3.0f).insert(sb.length(), 'Z').append((Object) null)
        .append((String) null).append(new char[] {'x', 'y'}).append(7L).append(true);
    System.out.println(sb);
    sb.delete(0, 6).deleteCharAt(0).replace(2, 5, "REPL").setCharAt(0, '#');
    System.out.println(sb + " " + sb.indexOf("REPL") + " " + sb.lastIndexOf("1") + " "
        + sb.charAt(3) + " " + sb.substring(4, 9));
    sb.setLength(5);
    System.out.println(sb + "|" + sb.length());
    sb.setLength(7);
    System.out.println(sb.toString().replace('\u0000', '0') + "|" + sb.length());
    StringBuilder s = new StringBuilder("ab\ud83d\ude00cd\ud800");
    System.out.println(Integer.toHexString(s.reverse().codePointAt(1)) + " " + s.length() + " "
        + s.codePointCount(0, s.length()));
    StringBuilder cp = new StringBuilder().appendCodePoint(0x1f600).appendCodePoint('A');
    System.out.println(cp.length() + " " + Integer.toHexString(cp.codePointAt(0)) + " "
        + Integer.toHexString(cp.codePointBefore(2)));
    StringBuffer buf = new StringBuffer("buffer");
    buf.append(1).append('c').insert(0, 2.5 > 1).reverse();
    System.out.println(buf + " " + buf.length() + " " + new StringBuilder(buf).append(buf));
    sb.trimToSize();
    System.out.println(sb.capacity());
    try {
      sb.insert(99, "x");
    } catch (StringIndexOutOfBoundsException e) {
      System.out.println("insert beyond: " + e.getMessage());
    }
    try {
      sb.charAt(-1);
    } catch (IndexOutOfBoundsException e) {
      System.out.println("charAt: " + e.getClass().getName());
    }
  }
}
