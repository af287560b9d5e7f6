package lib;

public class CA implements IA {
  public String m() {
    return "lib.CA";
  }
}
