package prog;

public class Rect extends Base {
  int h;

  public Rect(int w, int h) {
    super(w);
    this.h = h;
  }

  public int area() {
    return w * h;
  }

  public String label() {
    return "rect";
  }
}
