package app;

public class UsesHolder {
  public static Object use() {
    return lib.Holder.get() != null ? lib.Holder.box : null;
  }
}
