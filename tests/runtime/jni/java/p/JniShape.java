package p;

// An interface method called through a method ID of the interface.
public interface JniShape {
    int sides();
}
