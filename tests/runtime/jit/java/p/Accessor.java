package p;

// A reflection accessor: a subclass of the marker class.
public class Accessor extends sun.reflect.MagicAccessorImpl {
}
