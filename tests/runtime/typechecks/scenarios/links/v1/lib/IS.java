package lib;

public interface IS {
  default String m() {
    return "lib.IS";
  }
}
