package lib;

public class L6 extends L5 implements I6 {
  public int compareTo(Object o) {
    return 0;
  }
}
