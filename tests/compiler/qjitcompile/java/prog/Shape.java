package prog;

public interface Shape {
  int area();

  default String label() {
    return "shape";
  }
}
