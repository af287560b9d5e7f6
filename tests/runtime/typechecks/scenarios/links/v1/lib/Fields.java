package lib;

public class Fields {
  public int i;
  public final int fi = 1;
  public static int s;
  public static final Object fs = new Object();
}
