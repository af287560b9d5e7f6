package p;

// An empty class: its descriptor and reflection record alone, with the
// default constructor.
public class Empty {}
