package p;

public class Base {
    public int area() {
        return 0;
    }
}
