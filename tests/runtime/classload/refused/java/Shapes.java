// Its copies carry attributes java 17 skips: a line table outside Code, a
// constant on an instance field, other tables' attributes inside Code.
public class Shapes {
    int count;

    public static void main(String[] args) {
        System.out.println("Shapes ran " + new Shapes().count);
    }
}
