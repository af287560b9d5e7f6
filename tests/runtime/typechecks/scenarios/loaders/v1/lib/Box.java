package lib;

// Defined twice: by the application loader and by the driver's own loader.
public class Box {}
