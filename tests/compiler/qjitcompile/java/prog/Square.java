package prog;

public final class Square extends Rect {
  public Square(int side) {
    super(side, side);
  }

  public String label() {
    return "square";
  }
}
