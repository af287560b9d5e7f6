package p;
public interface Named {
  default String name() { return "named"; }
  int rank(long[] weights);
}
