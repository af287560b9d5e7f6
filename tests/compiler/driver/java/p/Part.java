package p;

class Part extends Sound {
  final Sound owner;

  Part(Sound owner) {
    this.owner = owner;
  }

  public int area() {
    try {
      return owner.area() + 1;
    } catch (RuntimeException e) {
      return -1;
    }
  }
}
