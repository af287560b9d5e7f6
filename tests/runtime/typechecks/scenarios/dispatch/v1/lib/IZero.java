package lib;

// An interface without methods.
public interface IZero {}
