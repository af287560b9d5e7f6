package p;
public interface Labelled extends Named {
  default String name() { return "labelled"; }
}
